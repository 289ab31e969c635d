// ScriptedImagePicker is the image picker of the headless host and of tests:
// while it lives it is the installed chooser, and it answers each request
// with the next scripted choice (a file or a cancel), or a cancel when none
// is left. It has a photo library and, unless told otherwise, no camera.
// Main thread.
#pragma once

#include "platform/ui/ImagePicker.h"

#include <deque>
#include <filesystem>
#include <memory>
#include <vector>

namespace host {

class ScriptedImagePicker {
public:
    ScriptedImagePicker();
    ~ScriptedImagePicker();
    ScriptedImagePicker(const ScriptedImagePicker&) = delete;
    ScriptedImagePicker& operator=(const ScriptedImagePicker&) = delete;

    // The next request picks this file (decoded as the real picker does it).
    void chooseFile(std::filesystem::path file);
    // The next request is cancelled.
    void cancel();
    void setCameraAvailable(bool available);
    // The sources asked for so far, in order.
    std::vector<ui::ImagePickerSource> asked() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace host
