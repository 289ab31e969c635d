/*
 * A thin handle over a shared Transfer, from which it reads its address, state and progress.
 */
#include "platform/net/HttpTask.h"

#include "platform/net/NetworkThread.h"
#include "platform/net/Transfer.h"

namespace net {

HttpTask::HttpTask(std::shared_ptr<Transfer> transfer)
    : m_transfer(std::move(transfer))
{
}

const std::string& HttpTask::url() const { return m_transfer->request.url; }

void HttpTask::cancel()
{
    // A finished task is left alone; otherwise the network thread is asked to cancel.
    if (!m_transfer->finished)
        NetworkThread::shared().cancel(m_transfer);
}

bool HttpTask::isFinished() const { return m_transfer->finished; }

std::uint64_t HttpTask::countOfBytesReceived() const { return m_transfer->bytesReceived; }

} // namespace net
