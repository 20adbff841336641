#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEvent.h"

namespace engine {

// A one-line (or multi-line) text entry. Pressing it selects and focuses it: it asks the platform for text
// input (Input::StartTextInput) and takes Input::inputString() each frame; Backspace (with key repeat)
// removes the last character; Return ends the edit on a single line. Pressing elsewhere deselects it:
// text input stops and onEndEdit runs. The caret sits at the end of the text and blinks.
class InputField : public Selectable, public IPointerClickHandler {
public:
    enum class LineType { SingleLine, MultiLineNewline };

    InputField() = default;

    // Shows the text.
    Ref<Text> textComponent;
    // Shown while the text is empty.
    Ref<Graphic> placeholder;
    // Most characters (code points) kept; 0 is no limit.
    int characterLimit = 0;
    LineType lineType = LineType::SingleLine;
    Color caretColor{0.1f, 0.1f, 0.1f, 1};
    // Blinks per second (0 keeps it on).
    float caretBlinkRate = 1.7f;
    // Raised after each change of the text by typing or SetText.
    UiEvent<const std::string&> onValueChanged;
    // Raised with the text when editing ends (Return, deselection).
    UiEvent<const std::string&> onEndEdit;

    // The text (UTF-8).
    const std::string& text() const { return mText; }
    // Replaces the text (cut to characterLimit); raises onValueChanged when it changed.
    void SetText(std::string value);
    // True while it takes typing.
    bool isFocused() const { return mFocused; }
    // Focuses it (and selects it).
    void ActivateInputField();
    // Ends editing: text input stops and onEndEdit runs.
    void DeactivateInputField();

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnPointerClick(PointerEventData& e) override;
    void OnSelect() override;
    void OnDeselect() override;

private:
    void Assign(std::string value, bool notify);
    void ShowText();
    void EnsureCaret();

    std::string mText;
    bool mFocused = false;
    float mBlinkStart = 0;
    Ref<Image> mCaret;
};

}  // namespace engine
