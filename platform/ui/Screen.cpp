/*
 * Keeps the process's single Screen, built when main() is first called.
 */
#include "platform/ui/Screen.h"

namespace ui {

Screen& Screen::main()
{
    static Screen instance;
    return instance;
}

} // namespace ui
