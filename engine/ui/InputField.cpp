// A text entry: focus asks the platform for text input, typed text and Backspace edit the end of the
// string, a blinking caret follows it. Easy to get wrong: the limit counts code points, never bytes, and
// every way out of focus (deselect, disable, destroy) must stop the text input it started.
#include "engine/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/data/Utf8.h"
#include "engine/input/Input.h"

namespace engine {

void InputField::SetText(std::string value) {
    Assign(std::move(value), true);
}
// SetText and Update both store text through here; a value equal to mText after the cut and
// newline removal returns early, so it raises no event.
void InputField::Assign(std::string value, bool notify) {
    if (characterLimit > 0 && Utf8Length(value) > std::size_t(characterLimit))
        value = Utf8Prefix(value, std::size_t(characterLimit));
    if (lineType == LineType::SingleLine) std::erase(value, '\n');
    if (value == mText) return;
    mText = std::move(value);
    ShowText();
    if (notify) onValueChanged.Invoke(mText);
}

void InputField::ShowText() {
    if (Text* t = textComponent.get()) t->SetText(mText);
    if (Graphic* p = placeholder.get()) p->sceneObject()->SetActive(mText.empty());
}

// The caret is a child of the text object with anchors and pivot at (0, 0), so its
// anchoredPosition is measured from the text rect's lower-left corner. An existing caret is kept.
void InputField::EnsureCaret() {
    if (mCaret || !textComponent) return;
    SceneObject* o = textComponent->sceneObject()->CreateChild("Caret");
    RectTransform* rt = EnsureRectTransform(o);
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    Image* img = o->AddComponent<Image>();
    img->raycastTarget = false;
    img->color = caretColor;
    mCaret = img;
    o->SetActive(false);
}

void InputField::Start() {
    EnsureCaret();
    // Shows the text and placeholder state even when nothing has changed mText, because Assign
    // skips equal values.
    ShowText();
}

void InputField::ActivateInputField() {
    if (mFocused || !IsInteractable()) return;
    // Set before selecting, so an OnSelect raised by the selection stops at the guard above
    // instead of starting text input twice.
    mFocused = true;
    mBlinkStart = Time::realtimeSinceStartup();
    Input::StartTextInput();
    EventSystem::SetSelectedGameObject(sceneObject());
}

void InputField::DeactivateInputField() {
    if (!mFocused) return;
    // Cleared before onEndEdit runs, so a handler that disables or deselects the field cannot end
    // the same edit again.
    mFocused = false;
    Input::StopTextInput();
    if (mCaret) mCaret->sceneObject()->SetActive(false);
    onEndEdit.Invoke(mText);
}

// A field that ended its edit with Return or Escape is not deselected here, so a click must be
// able to focus it without a new OnSelect.
void InputField::OnPointerClick(PointerEventData&) {
    ActivateInputField();
}

void InputField::OnSelect() {
    Selectable::OnSelect();
    ActivateInputField();
}

void InputField::OnDeselect() {
    Selectable::OnDeselect();
    DeactivateInputField();
}

void InputField::Update() {
    if (!mFocused) return;
    // Edits gather in a copy and reach Assign once, so a frame raises at most one onValueChanged
    // from typing; a character typed and erased in the same frame raises none.
    std::string next = mText;
    bool changed = false;
    for (char32_t cp : DecodeUtf8(Input::inputString())) {
        const bool newline = cp == U'\n' || cp == U'\r';
        if ((cp < 0x20 && !newline) || cp == 0x7F) continue;
        if (newline && lineType == LineType::SingleLine) continue;
        // Counts the copy, not mText, so several characters arriving in one frame still stop at
        // the limit.
        if (characterLimit > 0 && Utf8Length(next) >= std::size_t(characterLimit)) break;
        AppendUtf8(next, newline ? U'\n' : cp);
        changed = true;
    }
    if (Input::GetKeyDownOrRepeat(KeyCode::Backspace) && PopLastCodePoint(next)) changed = true;
    const bool enter = Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter);
    if (enter && lineType == LineType::MultiLineNewline &&
        (characterLimit == 0 || Utf8Length(next) < std::size_t(characterLimit))) {
        next.push_back('\n');
        changed = true;
    }
    if (changed) {
        mBlinkStart = Time::realtimeSinceStartup();
        Assign(std::move(next), true);
    }
    // Runs after Assign, so onEndEdit receives this frame's typing too. Escape keeps the edited
    // text.
    if ((enter && lineType == LineType::SingleLine) || Input::GetKeyDown(KeyCode::Escape))
        DeactivateInputField();
}

void InputField::LateUpdate() {
    Selectable::LateUpdate();
    Image* caret = mCaret.get();
    Text* t = textComponent.get();
    if (!caret || !t) return;
    bool on = mFocused;
    if (on && caretBlinkRate > 0) {
        const float phase = (Time::realtimeSinceStartup() - mBlinkStart) * caretBlinkRate;
        // The caret shows for the first half of each cycle: at 1.7 blinks a second, 0.2 s gives
        // phase 0.34 (on) and 0.4 s gives 0.68 (off). Edits reset mBlinkStart, which keeps it
        // visible while typing.
        on = phase - std::floor(phase) < 0.5f;
    }
    caret->sceneObject()->SetActive(on);
    if (!on) return;
    RectTransform* rt = caret->rectTransform();
    const Rect r = t->rectTransform()->rect();
    const float h = t->caretHeight() > 0 ? t->caretHeight() : float(t->fontSize());
    rt->sizeDelta = {std::max(2.0f, float(t->fontSize()) * 0.08f), h};
    // caretPosition is taken relative to the text's pivot, so subtracting the rect's corner turns
    // it into an offset from the lower-left anchor.
    rt->anchoredPosition = t->caretPosition() - Vector2{r.x, r.y};
    caret->color = caretColor;
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    DeactivateInputField();
}

void InputField::OnDestroy() {
    if (mFocused) Input::StopTextInput();
    mFocused = false;
}

}  // namespace engine
