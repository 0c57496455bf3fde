#ifndef NOSOUNDOUTPUT_H
#define NOSOUNDOUTPUT_H

#include <QtGlobal>

// No sound server to reach, and no other sink GStreamer would choose, on any
// machine. Changes the environment: call it first in main(), before the
// application object and any thread exist.
inline void withoutSoundOutput()
{
    qputenv("PULSE_SERVER", "unix:/nonexistent/velmor/native");
    qputenv("GST_PLUGIN_FEATURE_RANK", "alsasink:NONE,osssink:NONE,oss4sink:NONE,jackaudiosink:NONE,"
                                       "openalsink:NONE,pipewiresink:NONE,sdlaudiosink:NONE");
}

#endif // NOSOUNDOUTPUT_H
