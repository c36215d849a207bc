#pragma once

#include "streamgen.h"

#include <QRandomGenerator>

#include <sys/resource.h>

// Moving blocks and a band of fine noise, so the decoder has real work.
inline void drawBusy(AVFrame *frame, int index)
{
    fillBlocks(frame, {{40, 120, 140}, {200, 90, 160}, {90, 200, 60}, {150, 60, 200}}, 2, 2);
    QRandomGenerator random{quint32(index)};
    const int top = (index * 8) % (frame->height / 2);
    for (int y = top; y < top + frame->height / 4; ++y)
        for (int x = 0; x < frame->width; ++x)
            frame->data[0][y * frame->linesize[0] + x] = uint8_t(96 + random.bounded(64));
    drawColumn(frame, (index * 13) % frame->width, 235);
}

// CPU time of the whole process (all threads), in ms.
inline double processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}
