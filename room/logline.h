#pragma once

#include <ostream>
#include <sstream>

// Writes one log line whole. The room, mpv's event thread and the media
// folder's watch thread share one log; a line put together piece by piece on
// an unbuffered stream such as std::cerr interleaves with another thread's
// pieces, and the journal reads garbled.
template <typename... TParts>
void LogLine(std::ostream& log, const TParts&... parts) {
    std::ostringstream line;
    (line << ... << parts);
    line << '\n';
    log << line.str() << std::flush;
}
