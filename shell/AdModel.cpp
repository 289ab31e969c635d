/*
 * Copies the members of a reply dictionary into a value by their key constants; the two texts stay
 * optional, so an absent one differs from an empty one.
 */
#include "shell/AdModel.h"

#include "platform/foundation/ValueReading.h"

using foundation::ValueReading;

AdModel AdModel::initWithData(const foundation::Value& data)
{
    AdModel model;
    model.online = ValueReading::integerForKey(data, kOnline);
    model.offline = ValueReading::integerForKey(data, kOffline);
    model.frequency = ValueReading::integerForKey(data, kFrequency);
    model.showtime = ValueReading::integerForKey(data, kShowtime);
    model.image_url = ValueReading::textForKey(data, kImageUrl);
    model.link = ValueReading::textForKey(data, kLink);
    return model;
}
