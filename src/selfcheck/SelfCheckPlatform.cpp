#include "selfcheck/SelfCheckPlatform.h"

// The parts of the platform layer that are the same on every system.
namespace selfcheck::platform {

File::File(File&& other) noexcept : m_handle(other.m_handle)
{
    other.m_handle = kClosed;
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        close();
        m_handle = other.m_handle;
        other.m_handle = kClosed;
    }
    return *this;
}

File::~File()
{
    close();
}

} // namespace selfcheck::platform
