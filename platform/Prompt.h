#pragma once
// Message dialogs and questions.

#include <string>

namespace z102::platform {

enum class DialogType { Warning, Error, Information, Question };
enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel };
enum class Answer { Ok, Yes, No, Cancel };

class Prompt {
public:
    virtual ~Prompt() = default;
    // A dialog placed beside the main window (restoring the application first when it is not
    // active); returns the button pressed.
    virtual Answer Show(const std::string& message, DialogType type, Buttons buttons) = 0;
    // An error dialog centred on the screen, for messages before the main window exists.
    virtual void ShowCentred(const std::string& message, DialogType type) = 0;
};

}  // namespace z102::platform
