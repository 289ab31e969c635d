/*
 * Creates the table at the main screen's size, in the style given at construction, and passes it
 * the controller in both roles.
 */
#include "platform/ui/TableViewController.h"

#include "platform/ui/Screen.h"

namespace ui {

std::shared_ptr<TableView> TableViewController::tableView()
{
    // The cast is unchecked, so a subclass with its own loadView() must still set a TableView.
    return std::static_pointer_cast<TableView>(view());
}

void TableViewController::loadView()
{
    auto table = std::make_shared<TableView>(Screen::main().bounds(), m_style);
    setView(table);
    auto self = std::dynamic_pointer_cast<TableViewController>(shared_from_this());
    table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
}

} // namespace ui
