#pragma once

// What screen readers read of a window that draws its labels itself. The
// window answers WM_GETOBJECT for its client area with an object of its own:
// the window and its child controls as the system's standard object gives
// them, and after those one static text per drawn label, named by the label's
// current text and placed where the label stands. The object is made, and
// oleacc loaded, only when a client first asks: a program nobody reads out
// pays nothing for it.

#include <cstddef>
#include <optional>
#include <string>

#include <windows.h>

namespace zorvane::ui::win32 {

// A label its window draws, as a screen reader reads it.
struct DrawnLabel {
    std::wstring text;
    RECT place{}; // in the window's client area, in the screen's pixels
};

// The labels a window draws, read anew at each question a client asks.
class DrawnLabels {
public:
    virtual std::size_t drawn_label_count(HWND window) const = 0;
    // None when the window has no such label.
    virtual std::optional<DrawnLabel> drawn_label(HWND window, std::size_t index) const = 0;

protected:
    ~DrawnLabels() = default;
};

class LabelsAccessible;

// A window's client object, kept by the window from the first request on.
// Clients may hold the object after the window is gone: it then answers every
// question with CO_E_OBJNOTCONNECTED.
class AccessibleClient {
public:
    AccessibleClient() = default;
    ~AccessibleClient() { disconnect(); }
    AccessibleClient(const AccessibleClient&) = delete;
    AccessibleClient& operator=(const AccessibleClient&) = delete;

    // The answer to WM_GETOBJECT; none where the window procedure's default
    // is the answer (other objects, or oleacc not there). labels must outlive
    // the window.
    std::optional<LRESULT> answer(HWND window, WPARAM wparam, LPARAM lparam,
                                  const DrawnLabels& labels);
    // Whether a client has asked for the object.
    bool asked() const { return object_ != nullptr; }
    // The drawn label at index shows another text: clients listening for
    // changes hear of it once one has asked for the object (before that,
    // none has read a label it would need to read again).
    void label_renamed(HWND window, std::size_t index);
    // The window is going: the object lets go of it and of labels.
    void disconnect();

private:
    LabelsAccessible* object_ = nullptr; // one reference
};

} // namespace zorvane::ui::win32
