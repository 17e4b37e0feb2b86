// The dock's standard descriptors made safe before anything else runs.
#pragma once

// Opens a closed descriptor 0, 1 or 2 on /dev/null, so that no later file or connection takes its
// number and receives what is meant for the terminal. Ignores SIGPIPE and replaces stdout by a
// line-buffered stream that stops writing, for good, at its first write error: a reader that goes
// away (`vovureru | head`) ends the trace lines, not the dock. Call first thing in main.
void PrepareStandardStreams();
