#include "platform/serial/serial_device.h"

#include "platform/serial/serial_mode.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

struct SERIAL_DEVICE::SETTINGS {
    termios tio{};
};

namespace {

speed_t speed_of(int baud)
{
    switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 1152000: return B1152000;
    case 1500000: return B1500000;
    case 2000000: return B2000000;
    case 2500000: return B2500000;
    case 3000000: return B3000000;
    case 3500000: return B3500000;
    case 4000000: return B4000000;
    default: return B0;
    }
}

tcflag_t size_flag(int data_bits)
{
    switch (data_bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

// Raw input and output: no line editing, echo, signals or character translation; reads return
// what is there (the caller waits with poll).
void make_raw(termios& tio)
{
    cfmakeraw(&tio);
    tio.c_cflag |= CREAD | CLOCAL;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
}

int set_speed(termios& tio, int baud)
{
    const speed_t speed = speed_of(baud);
    if (speed == B0)
        return EINVAL;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    return 0;
}

}  // namespace

SERIAL_DEVICE::SERIAL_DEVICE() : saved(std::make_unique<SETTINGS>()), working(std::make_unique<SETTINGS>()) {}

SERIAL_DEVICE::~SERIAL_DEVICE() { close(); }

int SERIAL_DEVICE::open(const char* path)
{
    close();
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    if (!isatty(fd)) {
        ::close(fd);
        return ENOTTY;
    }
    if (ioctl(fd, TIOCEXCL) != 0 || tcgetattr(fd, &saved->tio) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    working->tio = saved->tio;
    descriptor = fd;
    return 0;
}

void SERIAL_DEVICE::close()
{
    if (descriptor < 0)
        return;
    tcsetattr(descriptor, TCSANOW, &saved->tio);
    ioctl(descriptor, TIOCNXCL);
    ::close(descriptor);
    descriptor = -1;
}

int SERIAL_DEVICE::purge()
{
    return tcflush(descriptor, TCIOFLUSH) == 0 ? 0 : errno;
}

int SERIAL_DEVICE::apply(const SETTINGS& settings)
{
    if (tcsetattr(descriptor, TCSANOW, &settings.tio) != 0)
        return errno;
    working->tio = settings.tio;
    return 0;
}

int SERIAL_DEVICE::configure(int baud, int data_bits)
{
    SETTINGS next = *saved;
    make_raw(next.tio);
    if (const int error = set_speed(next.tio, baud))
        return error;
    next.tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    next.tio.c_cflag |= size_flag(data_bits);
    next.tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    return apply(next);
}

int SERIAL_DEVICE::configure(const SERIAL_MODE& mode)
{
    SETTINGS next = *saved;
    make_raw(next.tio);
    termios& tio = next.tio;
    if (mode.baud != 0)
        if (const int error = set_speed(tio, mode.baud))
            return error;
    if (mode.data_bits != 0) {
        tio.c_cflag &= ~CSIZE;
        tio.c_cflag |= size_flag(mode.data_bits);
    }
    switch (mode.parity) {
    case 'N': tio.c_cflag &= ~(PARENB | PARODD | CMSPAR); break;
    case 'E': tio.c_cflag = (tio.c_cflag & ~(PARODD | CMSPAR)) | PARENB; break;
    case 'O': tio.c_cflag = (tio.c_cflag & ~CMSPAR) | PARENB | PARODD; break;
    case 'M': tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': tio.c_cflag = (tio.c_cflag & ~PARODD) | PARENB | CMSPAR; break;
    default: break;
    }
    if (mode.stop_bits == 1)
        tio.c_cflag &= ~CSTOPB;
    else if (mode.stop_bits == 2)
        tio.c_cflag |= CSTOPB;
    if (mode.xon == 1)
        tio.c_iflag |= IXON | IXOFF;
    else
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (mode.octs == 1)
        tio.c_cflag |= CRTSCTS;
    else
        tio.c_cflag &= ~CRTSCTS;
    return apply(next);
}

int SERIAL_DEVICE::set_baud(int baud)
{
    SETTINGS next = *working;
    if (const int error = set_speed(next.tio, baud))
        return error;
    return apply(next);
}

void SERIAL_DEVICE::set_dtr(bool on)
{
    int line = TIOCM_DTR;
    ioctl(descriptor, on ? TIOCMBIS : TIOCMBIC, &line);
}

void SERIAL_DEVICE::set_rts(bool on)
{
    int line = TIOCM_RTS;
    ioctl(descriptor, on ? TIOCMBIS : TIOCMBIC, &line);
}

int SERIAL_DEVICE::write(const void* bytes, size_t count, size_t* written)
{
    size_t done = 0;
    int error = 0;
    const auto* p = static_cast<const unsigned char*>(bytes);
    while (done < count) {
        const ssize_t n = ::write(descriptor, p + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd waiting{descriptor, POLLOUT, 0};
            if (poll(&waiting, 1, 1000) > 0)
                continue;
            error = ETIMEDOUT;
            break;
        }
        error = n < 0 ? errno : EIO;
        break;
    }
    *written = done;
    return error;
}

int SERIAL_DEVICE::read(void* buffer, size_t max, int wait_ms, size_t* got)
{
    *got = 0;
    pollfd waiting{descriptor, POLLIN, 0};
    int ready;
    do
        ready = poll(&waiting, 1, wait_ms);
    while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return errno;
    if (ready == 0)
        return 0;
    if ((waiting.revents & (POLLERR | POLLNVAL)) != 0 ||
        ((waiting.revents & POLLHUP) != 0 && (waiting.revents & POLLIN) == 0))
        return EIO;
    const ssize_t n = ::read(descriptor, buffer, max);
    if (n < 0)
        return errno == EAGAIN || errno == EINTR ? 0 : errno;
    *got = static_cast<size_t>(n);
    return 0;
}
