// Turns the host's errno values into the platform's status codes.
#pragma once

#include <support/SupportDefs.h>

status_t status_from_errno(int error);
