/*
 * Collects a frame in one buffer from pieces of any size: feed() fills the header, learns the body
 * length from it, then fills the body. wanted() gives what is missing at either stage and bounds
 * each copy. A finished frame stays readable through frame() until the next feed() starts over.
 */
#include "net/syncframereader.h"

#include "net/netmsgheader.h"
#include "net/syncworkers.h"

#include <cstring>

SyncFrameReader::SyncFrameReader() : m_buffer(kInitialBufferSize, '\0')
{
}

void SyncFrameReader::reset()
{
    m_have = 0;
    m_bodyLength = 0;
    m_headerDone = false;
    m_frameDone = false;
    m_broken = false;
}

void SyncFrameReader::beginFrameIfDone()
{
    if (m_frameDone)
        reset();
}

int SyncFrameReader::wanted() const
{
    if (m_broken)
        return 0;
    // The old frame's state is still in place, but the next feed() resets it and starts with a
    // header.
    if (m_frameDone)
        return NetMsgHeader::kSize;
    if (!m_headerDone)
        return NetMsgHeader::kSize - m_have;
    return NetMsgHeader::kSize + static_cast<int>(m_bodyLength) - m_have;
}

bool SyncFrameReader::readingHeader() const
{
    return !m_broken && (m_frameDone || !m_headerDone);
}

SyncFrameReader::Step SyncFrameReader::feed(const char *data, int size, int *used)
{
    if (used)
        *used = 0;
    if (m_broken)
        return Step::TooLong;
    beginFrameIfDone();

    // Null data or a negative size takes nothing.
    const int take = data ? qBound(0, size, wanted()) : 0;
    if (take > 0)
        std::memcpy(m_buffer.data() + m_have, data, static_cast<size_t>(take));
    m_have += take;
    if (used)
        *used = take;

    if (!m_headerDone) {
        if (m_have < NetMsgHeader::kSize)
            return Step::NeedMore;
        NetMsgHeader header;
        NetMsgHeader::decode(m_buffer.constData(), NetMsgHeader::kSize, header);
        // Checked before the length is stored or the buffer grows, so an oversized header causes
        // no allocation and bodyLength() stays 0.
        if (header.length > SyncFrame::kMaxBodyLength) {
            m_broken = true;
            return Step::TooLong;
        }
        m_headerDone = true;
        m_bodyLength = header.length;
        const int frameSize = NetMsgHeader::kSize + static_cast<int>(m_bodyLength);
        // Growing keeps the header bytes already read; a body of 5000 needs 5020.
        if (m_buffer.size() < frameSize)
            m_buffer.resize(frameSize);
        if (m_bodyLength == 0) {
            m_frameDone = true;
            return Step::Empty;
        }
        return Step::NeedMore;
    }
    if (wanted() > 0)
        return Step::NeedMore;
    m_frameDone = true;
    return Step::Frame;
}

QByteArray SyncFrameReader::frame() const
{
    if (!m_frameDone)
        return QByteArray();
    return QByteArray(m_buffer.constData(), NetMsgHeader::kSize + static_cast<int>(m_bodyLength));
}
