/*
 * Each request appends its own name, with the argument in brackets if it has one, to a list in the
 * shared instance, so loadNodeList(2) leaves exactly that text.
 */
#include "pages/devsmantain.h"

DevsMantain *DevsMantain::instance()
{
    // Created on the first call and never deleted here.
    static DevsMantain *self = new DevsMantain;
    return self;
}

void DevsMantain::loadEncoderList(int kind)
{
    m_calls << QStringLiteral("loadEncoderList(%1)").arg(kind);
}

void DevsMantain::loadNodeList(int kind)
{
    m_calls << QStringLiteral("loadNodeList(%1)").arg(kind);
}

void DevsMantain::startStatePoll()
{
    m_calls << QStringLiteral("startStatePoll");
}

void DevsMantain::startEncoderPoll()
{
    m_calls << QStringLiteral("startEncoderPoll");
}

void DevsMantain::stopStatePoll()
{
    m_calls << QStringLiteral("stopStatePoll");
}

void DevsMantain::stopEncoderPoll()
{
    m_calls << QStringLiteral("stopEncoderPoll");
}

void DevsMantain::clearNodeList()
{
    m_calls << QStringLiteral("clearNodeList");
}

void DevsMantain::clearEncoderList()
{
    m_calls << QStringLiteral("clearEncoderList");
}
