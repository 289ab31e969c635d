// Steps for driving the view layer's containers and lists from the headless
// host, as a finger would: flings with a given speed, rows tapped by their
// text, alert and sheet buttons chosen by title, the back button, tabs, and
// waiting until every animation and scroll has come to rest.
#pragma once

#include "platform/host/HeadlessHost.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>

namespace host {

// Finger down at `from`, moved at `velocity` (points a second) for `frames`
// frames of the clock, then lifted: the scroll view under it flings.
void fling(HeadlessHost& host, ui::Point from, ui::Point velocity, int frames = 6);
// A drag from the left edge to `toX` over `seconds`; lifted unless `lift` is false.
void edgeSwipe(HeadlessHost& host, double y, double toX, double seconds = 0.3, bool lift = true);

// The table cell on screen whose text (or detail text) is `text`.
std::shared_ptr<ui::TableViewCell> findRow(const HeadlessHost& host, const std::string& text);
// Taps the row showing `text`; false when no such row is on screen.
bool tapRow(HeadlessHost& host, const std::string& text);
// The front-most alert or action sheet on screen.
std::shared_ptr<ui::AlertController> topAlert(const HeadlessHost& host);
// Taps the button titled `title` of the front-most alert or sheet.
bool chooseAlertButton(HeadlessHost& host, const std::string& title);
bool tapBackButton(HeadlessHost& host);
bool tapTab(HeadlessHost& host, const std::string& title);
// The front-most scroll view of a class (e.g. "TableView").
std::shared_ptr<ui::ScrollView> findScrollView(const HeadlessHost& host, const std::string& className = {});

// Types `text` one character at a time, as keys are pressed.
void typeEachCharacter(HeadlessHost& host, const std::string& text);

// Advances the clock in frames until nothing moves (or `limit` seconds pass);
// answers whether everything came to rest.
bool settle(HeadlessHost& host, double limit = 10);

} // namespace host
