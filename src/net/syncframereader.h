#pragma once

#include <QByteArray>
#include <QtGlobal>

// Cuts the byte stream of a management-node link into frames: the 20-byte header, then
// the body whose length the header gives. It keeps no socket: whoever holds the bytes
// (the receive loop, a test) hands them in with feed(), never more than wanted() at a
// time, so nothing of the next frame is taken along.
class SyncFrameReader
{
public:
    static constexpr int kInitialBufferSize = 2048;

    enum class Step {
        NeedMore, // the frame is not complete yet
        Frame, // frame() holds the whole frame, header included
        Empty, // a frame without a body: consumed, nothing to hand on
        TooLong, // the header gives a body longer than the bound; the stream is unusable
    };

    SyncFrameReader();

    // Starts over at a frame's first byte; the buffer keeps its size.
    void reset();

    // Takes at most wanted() bytes of data and says how many it took in *used. After
    // Frame or Empty the next call begins a new frame; after TooLong nothing more is
    // taken (*used 0) until reset().
    Step feed(const char *data, int size, int *used);

    // Bytes still missing from the header, or from the body once the header is complete.
    int wanted() const;
    bool readingHeader() const;

    // The frame that feed() just completed.
    QByteArray frame() const;
    // The body length of the current header; 0 until it is complete.
    quint32 bodyLength() const { return m_bodyLength; }
    // Grows to the largest frame seen and never shrinks.
    int bufferSize() const { return m_buffer.size(); }

private:
    void beginFrameIfDone();

    QByteArray m_buffer;
    int m_have = 0; // bytes of the current frame in the buffer
    quint32 m_bodyLength = 0;
    bool m_headerDone = false;
    bool m_frameDone = false;
    bool m_broken = false;
};
