// The window manager's round trip: _NET_WM_STATE_ABOVE asked for and taken back on a window of
// the test's own (openbox, xfwm4, fluxbox and mutter all say so in the state).
#include "ManagerBarrier.h"

#include "WaitFor.h"
#include "XClient.h"

#include <algorithm>

ManagerBarrier::ManagerBarrier(XClient& x) : fX(x), fWindow(x.CreatePlainWindow(980, 20, 20, 20)) {}

::testing::AssertionResult ManagerBarrier::operator()()
{
    fSet = !fSet;
    const xcb_atom_t above = fX.Atom("_NET_WM_STATE_ABOVE");
    fX.SendWindowManagerRequest(fWindow, "_NET_WM_STATE", fSet ? 1 : 0, above);
    if (WaitFor([&] {
            const std::vector<xcb_atom_t> state = fX.AtomList(fWindow, "_NET_WM_STATE");
            return (std::find(state.begin(), state.end(), above) != state.end()) == fSet;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the window manager did not answer";
}
