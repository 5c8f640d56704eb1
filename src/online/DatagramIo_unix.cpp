#include "online/DatagramIo.h"

#include <QByteArray>
#include <QVarLengthArray>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

// Linux: recvmmsg and sendmmsg, one call for a whole batch.
namespace datagramio {

namespace {

const int kPrealloc = 64;

} // namespace

int receiveMany(qintptr socket, Slot* slots, int count)
{
    QVarLengthArray<mmsghdr, kPrealloc> messages(count);
    QVarLengthArray<iovec, kPrealloc> vectors(count);
    QVarLengthArray<sockaddr_in, kPrealloc> senders(count);
    for (int i = 0; i < count; ++i) {
        vectors[i].iov_base = slots[i].data;
        vectors[i].iov_len = size_t(slots[i].capacity);
        std::memset(&messages[i], 0, sizeof(mmsghdr));
        messages[i].msg_hdr.msg_name = &senders[i];
        messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        messages[i].msg_hdr.msg_iov = &vectors[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    int received = 0;
    do {
        received = recvmmsg(int(socket), messages.data(), unsigned(count), MSG_DONTWAIT, nullptr);
    } while (received < 0 && errno == EINTR);
    // Nothing waiting, or an error the next read through Qt reports.
    if (received < 0)
        return 0;
    for (int i = 0; i < received; ++i) {
        Slot& slot = slots[i];
        const bool cut = (messages[i].msg_hdr.msg_flags & MSG_TRUNC) != 0;
        slot.size = cut ? -1 : int(messages[i].msg_len);
        const bool ipv4 = messages[i].msg_hdr.msg_namelen >= sizeof(sockaddr_in) && senders[i].sin_family == AF_INET;
        slot.senderIPv4 = ipv4 ? ntohl(senders[i].sin_addr.s_addr) : 0;
        slot.senderPort = ipv4 ? ntohs(senders[i].sin_port) : 0;
    }
    return received;
}

int sendMany(qintptr socket, const QByteArray* datagrams, int count, quint32 ipv4, quint16 port)
{
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(ipv4);
    QVarLengthArray<mmsghdr, kPrealloc> messages(count);
    QVarLengthArray<iovec, kPrealloc> vectors(count);
    for (int i = 0; i < count; ++i) {
        vectors[i].iov_base = const_cast<char*>(datagrams[i].constData());
        vectors[i].iov_len = size_t(datagrams[i].size());
        std::memset(&messages[i], 0, sizeof(mmsghdr));
        messages[i].msg_hdr.msg_name = &to;
        messages[i].msg_hdr.msg_namelen = sizeof to;
        messages[i].msg_hdr.msg_iov = &vectors[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    int sent = 0;
    while (sent < count) {
        const int n = sendmmsg(int(socket), messages.data() + sent, unsigned(count - sent), MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        // A full send buffer drops the rest, as it would drop one datagram written through Qt.
        if (n <= 0)
            break;
        sent += n;
    }
    return sent;
}

} // namespace datagramio
