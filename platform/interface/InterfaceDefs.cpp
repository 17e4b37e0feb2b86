// Interface kit functions that answer from the display server's input state.
#include <interface/InterfaceDefs.h>

#include <server/InputState.h>

uint32 modifiers()
{
    return BPrivate::CurrentModifiers();
}
