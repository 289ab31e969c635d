// ImagePicker lets the user pick a photo from the camera or from the photo
// library. A host installs the chooser it has (the GTK host: the desktop's
// file chooser filtered to images, and no camera); tests and the headless
// host install a scripted one (platform/host/ScriptedImagePicker). The chosen
// file is decoded off the main queue; the answer comes once, on the main
// queue, after the current event. Main thread.
#pragma once

#include "platform/ui/Image.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace ui {

enum class ImagePickerSource { Camera, PhotoLibrary };

class ImagePicker {
public:
    // What a host's chooser answers: a file the user chose, a cancel, or
    // that it has no such source.
    struct Choice {
        enum class Kind { File, Cancelled, Unavailable };
        Kind kind = Kind::Cancelled;
        std::filesystem::path file;
        static Choice chosen(std::filesystem::path file) { return { Kind::File, std::move(file) }; }
        static Choice cancelled() { return { Kind::Cancelled, {} }; }
        static Choice unavailable() { return { Kind::Unavailable, {} }; }
    };
    using Chooser = std::function<void(ImagePickerSource source, std::function<void(Choice)> done)>;

    // What the caller gets.
    struct Result {
        enum class Kind { Picked, Cancelled, Unavailable, Unreadable };
        Kind kind = Kind::Cancelled;
        std::shared_ptr<Image> image; // Picked only
    };

    // Replaces the installed chooser; an empty one leaves no source available.
    static void setChooser(Chooser chooser) { chooser_() = std::move(chooser); }
    // Asks the chooser; a chosen file that is not a PNG or JPEG the view layer
    // decodes answers Unreadable.
    static void pick(ImagePickerSource source, std::function<void(Result)> done);

private:
    static Chooser& chooser_()
    {
        static Chooser installed;
        return installed;
    }
};

} // namespace ui
