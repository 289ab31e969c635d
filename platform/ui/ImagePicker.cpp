#include "platform/ui/ImagePicker.h"

#include "platform/foundation/Queue.h"

#include <utility>

namespace ui {

void ImagePicker::pick(ImagePickerSource source, std::function<void(Result)> done)
{
    auto answer = [done = std::move(done)](Result result) mutable {
        foundation::Queue::main().async(
            [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
    };
    const auto& chooser = chooser_();
    if (!chooser) {
        answer({ Result::Kind::Unavailable, nullptr });
        return;
    }
    // The chooser may answer at once or later; either way the decoding runs
    // off the main queue and the caller hears back after the current event.
    chooser(source, [answer = std::move(answer)](Choice choice) mutable {
        if (choice.kind == Choice::Kind::Cancelled) {
            answer({ Result::Kind::Cancelled, nullptr });
            return;
        }
        if (choice.kind == Choice::Kind::Unavailable) {
            answer({ Result::Kind::Unavailable, nullptr });
            return;
        }
        foundation::Queue::global().async(
            [answer = std::move(answer), file = std::move(choice.file)]() mutable {
                auto image = Image::fromFile(file);
                answer({ image ? Result::Kind::Picked : Result::Kind::Unreadable, std::move(image) });
            });
    });
}

} // namespace ui
