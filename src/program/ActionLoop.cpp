#include "program/ActionLoop.h"

#include <QCoreApplication>

int ActionLoop::run()
{
    if (!m_finished)
        QCoreApplication::exec();
    return m_code;
}

void ActionLoop::finish(int code)
{
    if (m_finished)
        return;
    m_finished = true;
    m_code = code;
    QCoreApplication::exit(code);
}
