/*
 * Opens one text stream per standard file on first use and turns a refusal into its exit code.
 */
#include "app/CliOutput.h"

#include <QTextStream>

QTextStream& CliOutput::out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& CliOutput::err()
{
    static QTextStream stream(stderr);
    return stream;
}

int CliOutput::refuse(const QString& why)
{
    err() << "kovrel: " << why << Qt::endl;
    return kRefused;
}
