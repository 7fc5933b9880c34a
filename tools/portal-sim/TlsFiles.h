#pragma once

#include <QString>

// The certificate and key the simulator serves HTTPS with. Files that are
// there are used as they are; when neither is, a self-signed certificate for
// 127.0.0.1 and localhost is made with a new key and written to both paths
// (valid from a day ago for a year, or, `expired`, ended a day ago), so that
// a test can serve the same certificate again, or another one.
struct TlsFiles {
    QString certificate;
    QString key;
    bool expired = false;

    bool isEmpty() const { return certificate.isEmpty(); }
    // Empty when the files are there or were made; otherwise why not.
    QString ensure() const;
};
