#include "online/DatagramIo.h"

// Windows has no call that moves several datagrams at once: the tunnel reads
// and writes them one by one through Qt.
namespace datagramio {

int receiveMany(qintptr, Slot*, int)
{
    return -1;
}

int sendMany(qintptr, const QByteArray*, int, quint32, quint16)
{
    return -1;
}

} // namespace datagramio
