#pragma once

#include <QString>

// A failed transfer's reason as the player reads it. The network layers (Qt's, libcurl's and
// the downloader's own) describe failures in English, and the blocking helpers give "HTTP <n>"
// for a refused answer; every page and the command line pass such a reason through here.
// Host not found, refused, timed out, TLS, dropped connections, HTTP statuses and the
// downloader's checks become a Chinese sentence with the original in brackets; a reason that
// already is Chinese comes back unchanged, and an empty one stays empty.
QString transferErrorText(const QString& reason);
