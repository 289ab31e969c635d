/*
 * Puts the list position and the day/night number into one line of text.
 */
#include "reader/controls/ReadingTheme.h"

std::string ReadingTheme::description() const
{
    return "<background = " + std::to_string(background) + ", theme = " + std::to_string(theme) + ">";
}
