// The client object screen readers get for a window with drawn labels:
// questions about the window itself and its child controls go to the
// system's standard object; the drawn labels follow those children as simple
// elements (child ids standard count + 1, + 2, ... in the labels' order).

#include "ui/win32/accessible_labels.h"

#include "ui/win32/system_calls.h"

#include <optional>
#include <utility>

#include <oleacc.h>

namespace zorvane::ui::win32 {

namespace {

// What the object needs of oleacc, oleaut32 and ole32, loaded at the first
// request: linking them would load them, and COM with them, at every start.
struct Accessibility {
    // Each field is resolved by name from its library at run time; decltype gives it the exact
    // signature of the declared function, so every call through it is checked like a direct call.
    decltype(&CreateStdAccessibleObject) create_standard = nullptr;
    decltype(&LresultFromObject) lresult_from_object = nullptr;
    decltype(&SysAllocStringLen) allocate_string = nullptr;
    decltype(&CoInitializeEx) initialise_com = nullptr;
    decltype(&CoDisconnectObject) disconnect_object = nullptr;
};

// None when the system lacks one of them.
const Accessibility* accessibility() {
    // The lambda runs once, on the first request, and its result is kept for the program's life,
    // failure included: if one look-up fails, every later call gives null at once without trying
    // to load anything again.
    static const std::optional<Accessibility> loaded = []() -> std::optional<Accessibility> {
        Accessibility found;
        // All three libraries are loaded before any name is looked up, and one missing function
        // makes the whole set unusable.
        HMODULE oleacc = load_system_library(L"oleacc.dll");
        HMODULE oleaut = load_system_library(L"oleaut32.dll");
        HMODULE ole = load_system_library(L"ole32.dll");
        // The || chain stops at the first look-up that fails, and the partly filled set is thrown
        // away.
        if (!look_up(found.create_standard, oleacc, "CreateStdAccessibleObject") ||
            !look_up(found.lresult_from_object, oleacc, "LresultFromObject") ||
            !look_up(found.allocate_string, oleaut, "SysAllocStringLen") ||
            !look_up(found.initialise_com, ole, "CoInitializeEx") ||
            !look_up(found.disconnect_object, ole, "CoDisconnectObject")) {
            return std::nullopt;
        }
        // LresultFromObject marshals the object for clients in other
        // processes, which takes COM on the window's thread; it stays for the
        // program's life, as clients may come back at any time.
        found.initialise_com(nullptr, COINIT_APARTMENTTHREADED);
        return found;
    }();
    // The pointer points into the static optional, so it stays valid until the program ends.
    return loaded ? &*loaded : nullptr;
}

} // namespace

// COM interfaces have no virtual destructor: the object deletes itself, as
// its own final class, when the last reference goes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class LabelsAccessible final : public IAccessible, public IOleWindow {
public:
    // None when the system gives no standard object for the window.
    static LabelsAccessible* make(HWND window, const DrawnLabels& labels,
                                  const Accessibility& system) {
        // The standard object for the window's client area, whose one reference the new object
        // takes over.
        IAccessible* standard = nullptr;
        // A failed call and a null object both leave the window without this object; the caller
        // then does not answer the request.
        if (FAILED(system.create_standard(window, OBJID_CLIENT, __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&standard))) ||
            !standard) {
            return nullptr;
        }
        // The new object starts with one reference (references_), which belongs to the caller.
        return new LabelsAccessible(window, labels, system, standard);
    }

    // The child id of the drawn label at index; none once disconnected.
    std::optional<LONG> label_id(std::size_t index) const {
        // Label ids follow the standard children: with 3 of them, label index 0 gets id 4 and
        // index 2 gets id 6. The count is asked anew each time, so the ids follow changes to the
        // window's controls.
        return window_ ? std::optional(standard_count() + 1 + static_cast<LONG>(index))
                       : std::nullopt;
    }

    // A second call does nothing.
    void disconnect() {
        if (!window_) {
            return;
        }
        // With window_ null, every method answers CO_E_OBJNOTCONNECTED, through find() or its own
        // check, and the labels are no longer read.
        window_ = nullptr;
        labels_ = nullptr;
        // Gives back the reference taken in make(); standard_ is then null, so the destructor does
        // not give it back again.
        standard_->Release();
        standard_ = nullptr;
        // Clients in other processes let go of their stubs' references.
        system_.disconnect_object(static_cast<IAccessible*>(this), 0);
    }

    // --- IUnknown ---
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        // IUnknown, IDispatch and IAccessible all give the same IAccessible base pointer, so
        // asking for IUnknown twice gives the same identity; IOleWindow gets its own base.
        if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
        } else if (id == __uuidof(IOleWindow)) {
            *object = static_cast<IOleWindow*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // The pointer handed out carries its own reference, which the caller must release.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        // Interlocked operations keep the count right if references are taken and given back on
        // different threads.
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        // The result comes from the local, not the member, since the object may already be deleted
        // when it is returned.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    // --- IDispatch: clients call IAccessible's methods directly ---
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        // No type information: clients must use the IAccessible methods, not Invoke.
        if (!count) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) {
            *info = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // --- IOleWindow: which window the object is of ---
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        // The out value is written even after disconnection, as null, along with
        // CO_E_OBJNOTCONNECTED.
        if (!window) {
            return E_POINTER;
        }
        *window = window_;
        return window_ ? S_OK : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // --- IAccessible ---
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return window_ ? standard_->get_accParent(parent) : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        if (!count) {
            return E_POINTER;
        }
        if (!window_) {
            return CO_E_OBJNOTCONNECTED;
        }
        *count = standard_count() + static_cast<LONG>(labels_->drawn_label_count(window_));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        const Child asked = find(child);
        // A label has no object of its own: S_FALSE with a null object tells the client to ask
        // this object with the label's child id.
        if (asked.kind == Child::drawn) {
            return S_FALSE; // a simple element, answered here
        }
        return asked.delegated() ? standard_->get_accChild(child, object) : asked.error();
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (!name) {
            return E_POINTER;
        }
        *name = nullptr;
        const Child asked = find(child);
        if (asked.kind != Child::drawn) {
            return asked.delegated() ? standard_->get_accName(child, name) : asked.error();
        }
        *name = system_.allocate_string(asked.label.text.data(),
                                        static_cast<UINT>(asked.label.text.size()));
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return string_of(child, value, &IAccessible::get_accValue);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return string_of(child, description, &IAccessible::get_accDescription);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return string_of(child, help, &IAccessible::get_accHelp);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return string_of(child, shortcut, &IAccessible::get_accKeyboardShortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return string_of(child, action, &IAccessible::get_accDefaultAction);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!role) {
            return E_POINTER;
        }
        const Child asked = find(child);
        if (asked.kind != Child::drawn) {
            return asked.delegated() ? standard_->get_accRole(child, role) : asked.error();
        }
        role->vt = VT_I4;
        // Every drawn label is static text.
        role->lVal = ROLE_SYSTEM_STATICTEXT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!state) {
            return E_POINTER;
        }
        const Child asked = find(child);
        if (asked.kind != Child::drawn) {
            return asked.delegated() ? standard_->get_accState(child, state) : asked.error();
        }
        state->vt = VT_I4;
        // Labels are always read-only; they are invisible when the window is hidden or the label
        // has an empty place.
        state->lVal = STATE_SYSTEM_READONLY;
        if (!IsWindowVisible(window_) || IsRectEmpty(&asked.label.place)) {
            state->lVal |= STATE_SYSTEM_INVISIBLE;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        // Unlike the other methods, no out pointer is checked here: delegated calls pass them as
        // given, and a label's file is cleared only if one was given.
        const Child asked = find(child);
        if (asked.delegated()) {
            return standard_->get_accHelpTopic(file, child, topic);
        }
        if (file) {
            *file = nullptr;
        }
        return asked.kind == Child::drawn ? DISP_E_MEMBERNOTFOUND : asked.error();
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        // Focus and selection are never on a drawn label, so the standard object answers for the
        // whole window.
        return window_ ? standard_->get_accFocus(focus) : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        return window_ ? standard_->get_accSelection(selection) : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        const Child asked = find(child);
        if (asked.delegated()) {
            return standard_->accSelect(flags, child);
        }
        // Labels cannot be selected or acted on; DISP_E_MEMBERNOTFOUND says so, while bad ids get
        // E_INVALIDARG.
        return asked.kind == Child::drawn ? DISP_E_MEMBERNOTFOUND : asked.error();
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        if (!left || !top || !width || !height) {
            return E_POINTER;
        }
        const Child asked = find(child);
        if (asked.kind != Child::drawn) {
            return asked.delegated() ? standard_->accLocation(left, top, width, height, child)
                                     : asked.error();
        }
        // The label's place is in client coordinates; only its corner is moved to the screen. A
        // place of 10,20 to 110,40 with the client area's origin at 300,200 gives left 310, top
        // 220, width 100, height 20.
        const RECT& place = asked.label.place;
        POINT corner{place.left, place.top};
        ClientToScreen(window_, &corner);
        *left = corner.x;
        *top = corner.y;
        *width = place.right - place.left;
        *height = place.bottom - place.top;
        return S_OK;
    }
    // The object's children in their order, first and last from the object
    // itself, next and previous from each: the standard object knows only
    // its own. Spatial directions go to it for the object and its children.
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        if (!end) {
            return E_POINTER;
        }
        end->vt = VT_EMPTY;
        // An invalid id or a disconnected object gives its error, with end left VT_EMPTY.
        const Child from = find(start);
        if (from.kind == Child::none) {
            return from.error();
        }
        LONG count = 0;
        // The count includes the labels, so first and last child run over standard children and
        // labels alike.
        get_accChildCount(&count);
        LONG to = 0;
        switch (direction) {
        case NAVDIR_FIRSTCHILD:
        case NAVDIR_LASTCHILD:
            if (from.kind != Child::self) {
                return E_INVALIDARG;
            }
            // With 3 controls and 2 labels, the first child is 1 and the last is 5.
            to = direction == NAVDIR_FIRSTCHILD ? 1 : count;
            break;
        case NAVDIR_NEXT:
        case NAVDIR_PREVIOUS:
            // From the object itself, next and previous are its siblings in the parent, which only
            // the standard object knows.
            if (from.kind == Child::self) {
                return standard_->accNavigate(direction, start, end);
            }
            // Child ids are consecutive: next from 3 gives 4, the first label; previous from 1
            // gives 0, which the range check turns into S_FALSE.
            to = start.lVal + (direction == NAVDIR_NEXT ? 1 : -1);
            break;
        default:
            // Spatial directions have no answer from a label; for the object and its standard
            // children the standard object answers.
            return from.kind == Child::drawn ? S_FALSE
                                             : standard_->accNavigate(direction, start, end);
        }
        if (to < 1 || to > count) {
            return S_FALSE;
        }
        end->vt = VT_I4;
        end->lVal = to;
        return S_OK;
    }
    // Child controls lie over the drawn labels: the standard object's answer
    // stands unless it found only the window itself.
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* found) override {
        if (!found) {
            return E_POINTER;
        }
        if (!window_) {
            return CO_E_OBJNOTCONNECTED;
        }
        // The standard object is asked first, so a child control over a label wins the hit.
        const HRESULT standard = standard_->accHitTest(left, top, found);
        if (FAILED(standard) || found->vt != VT_I4 || found->lVal != CHILDID_SELF) {
            return standard;
        }
        POINT point{left, top};
        // Label places are in client coordinates while the point is in screen coordinates.
        ScreenToClient(window_, &point);
        const std::size_t count = labels_->drawn_label_count(window_);
        // The first label in order whose place holds the point is reported; found is already VT_I4
        // from the standard answer.
        for (std::size_t index = 0; index < count; ++index) {
            const std::optional<DrawnLabel> label = labels_->drawn_label(window_, index);
            if (label && PtInRect(&label->place, point)) {
                found->lVal = standard_count() + 1 + static_cast<LONG>(index);
                return S_OK;
            }
        }
        return standard;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        const Child asked = find(child);
        if (asked.delegated()) {
            return standard_->accDoDefaultAction(child);
        }
        return asked.kind == Child::drawn ? DISP_E_MEMBERNOTFOUND : asked.error();
    }
    // Names and values cannot be set, on labels or on anything else.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // Private, so that only make() creates objects, on the heap, as Release() deletes them.
    LabelsAccessible(HWND window, const DrawnLabels& labels, const Accessibility& system,
                     IAccessible* standard)
        : window_(window)
        , labels_(&labels)
        , system_(system)
        , standard_(standard) {}
    // standard_ is null after disconnect(), so the standard object's reference is given back
    // exactly once.
    ~LabelsAccessible() {
        if (standard_) {
            standard_->Release();
        }
    }

    // Whom a question is about: the object itself and the children the
    // standard object answers for, a drawn label, or nobody.
    struct Child {
        enum Kind { none, self, standard, drawn } kind = none;
        // Filled only for a drawn label.
        DrawnLabel label;
        bool disconnected = false;
        // Delegated questions go to the standard object with the client's own VARIANT unchanged.
        bool delegated() const { return kind == self || kind == standard; }
        // A disconnected object says so; otherwise the id was invalid.
        HRESULT error() const { return disconnected ? CO_E_OBJNOTCONNECTED : E_INVALIDARG; }
    };

    Child find(const VARIANT& child) const {
        Child found;
        if (!window_) {
            found.disconnected = true;
            return found;
        }
        // Only VT_I4 ids of CHILDID_SELF or above are valid; anything else finds nobody.
        if (child.vt != VT_I4 || child.lVal < CHILDID_SELF) {
            return found;
        }
        if (child.lVal == CHILDID_SELF) {
            found.kind = Child::self;
            return found;
        }
        const LONG standard = standard_count();
        // Ids 1 to the standard count are the standard object's; higher ones are labels: with 3
        // standard children, id 5 asks for label index 1, and an index past the labels finds
        // nobody.
        if (child.lVal <= standard) {
            found.kind = Child::standard;
        } else if (std::optional<DrawnLabel> label = labels_->drawn_label(
                       window_, static_cast<std::size_t>(child.lVal - standard - 1))) {
            found.kind = Child::drawn;
            found.label = std::move(*label);
        }
        return found;
    }

    LONG standard_count() const {
        LONG count = 0;
        // A failed count counts as 0, and then every positive id is taken as a label's.
        return SUCCEEDED(standard_->get_accChildCount(&count)) ? count : 0;
    }

    // A text labels have none of; the standard object's for the others.
    HRESULT string_of(const VARIANT& child, BSTR* text,
                      HRESULT (STDMETHODCALLTYPE IAccessible::*ask)(VARIANT, BSTR*)) {
        if (!text) {
            return E_POINTER;
        }
        *text = nullptr;
        const Child asked = find(child);
        if (asked.delegated()) {
            return (standard_->*ask)(child, text);
        }
        return asked.kind == Child::drawn ? DISP_E_MEMBERNOTFOUND : asked.error();
    }

    // The first reference belongs to whoever called make().
    LONG references_ = 1;
    HWND window_;               // null once disconnected
    const DrawnLabels* labels_; // null once disconnected
    // Refers into the static set from accessibility(), which outlives every object.
    const Accessibility& system_;
    IAccessible* standard_; // the system's object for the window; null once disconnected
};
#pragma GCC diagnostic pop

std::optional<LRESULT> AccessibleClient::answer(HWND window, WPARAM wparam, LPARAM lparam,
                                                const DrawnLabels& labels) {
    // The object id comes as a 32-bit value, sign-extended or not.
    if (static_cast<LONG>(static_cast<DWORD>(lparam)) != OBJID_CLIENT) {
        return std::nullopt;
    }
    // Without the libraries the request is not answered here.
    const Accessibility* system = accessibility();
    if (!system) {
        return std::nullopt;
    }
    // One object serves every request of this client until disconnect().
    if (!object_) {
        object_ = LabelsAccessible::make(window, labels, *system);
        if (!object_) {
            return std::nullopt;
        }
    }
    // The client gets its own reference through lresult_from_object, while object_ keeps the one
    // from make().
    return system->lresult_from_object(__uuidof(IAccessible), wparam,
                                       static_cast<IAccessible*>(object_));
}

void AccessibleClient::label_renamed(HWND window, std::size_t index) {
    // Nothing is announced while no object exists or after it has been disconnected.
    if (const std::optional<LONG> id = object_ ? object_->label_id(index) : std::nullopt) {
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window, OBJID_CLIENT, *id);
    }
}

void AccessibleClient::disconnect() {
    if (object_) {
        // Cut off first so clients still holding references get CO_E_OBJNOTCONNECTED, then this
        // client's reference is given back; a later answer() makes a new object.
        object_->disconnect();
        object_->Release();
        object_ = nullptr;
    }
}

} // namespace zorvane::ui::win32
