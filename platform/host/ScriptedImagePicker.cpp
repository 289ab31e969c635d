/*
 * Installs a chooser in ui::ImagePicker that answers from a queue of prepared choices, first in,
 * first out. The chooser and the object work on one State, so choices can be added before or
 * between requests.
 */
#include "platform/host/ScriptedImagePicker.h"

#include <utility>

namespace host {

struct ScriptedImagePicker::State {
    std::deque<ui::ImagePicker::Choice> script;
    std::vector<ui::ImagePickerSource> asked;
    bool camera = false;
};

ScriptedImagePicker::ScriptedImagePicker()
    : m_state(std::make_shared<State>())
{
    // Held weakly, so a copy of the chooser called after this object is gone answers unavailable
    // instead of reaching into freed state.
    std::weak_ptr<State> weak = m_state;
    ui::ImagePicker::setChooser(
        [weak](ui::ImagePickerSource source, std::function<void(ui::ImagePicker::Choice)> done) {
            auto state = weak.lock();
            if (!state) {
                done(ui::ImagePicker::Choice::unavailable());
                return;
            }
            // Noted before the camera check, so a refused request is listed too; the refusal uses
            // up no scripted choice.
            state->asked.push_back(source);
            if (source == ui::ImagePickerSource::Camera && !state->camera) {
                done(ui::ImagePicker::Choice::unavailable());
                return;
            }
            if (state->script.empty()) {
                done(ui::ImagePicker::Choice::cancelled());
                return;
            }
            auto choice = std::move(state->script.front());
            // Taken off the queue before done runs, so a request made from inside done gets the
            // following choice.
            state->script.pop_front();
            done(std::move(choice));
        });
}

ScriptedImagePicker::~ScriptedImagePicker() { ui::ImagePicker::setChooser(nullptr); }

void ScriptedImagePicker::chooseFile(std::filesystem::path file)
{
    m_state->script.push_back(ui::ImagePicker::Choice::chosen(std::move(file)));
}

void ScriptedImagePicker::cancel() { m_state->script.push_back(ui::ImagePicker::Choice::cancelled()); }

void ScriptedImagePicker::setCameraAvailable(bool available) { m_state->camera = available; }

std::vector<ui::ImagePickerSource> ScriptedImagePicker::asked() const { return m_state->asked; }

} // namespace host
