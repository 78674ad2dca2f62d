// The ring of data transfers a stream runs through: every transfer stays queued on the data
// endpoint except the one being read, so the instrument never waits for the host.
#include "calvaro/device/io_context.h"

#include "core/assertion.h"
#include "core/usb/stoppable_wait.h"
#include "platform/sys/clocks.h"

#include <cerrno>

bool QRUSB2_IO_CONTEXT::start_transfers()
{
    // The option limits bind only the dialog: a ring that cannot exist is refused here.
    if (transfer_count < 1 || transfer_count > MAX_TRANSFERS || transfer_size <= 0 || transfer_size % 512) {
        printf(CV_FAILURE, "Bad USB transfer ring: %d transfers of %d bytes", transfer_count, transfer_size);
        return false;
    }
    CCyBulkEndPoint* in = data_in();
    if (!in) {
        printf(CV_FAILURE, "Requested USB transfer size = %d bytes, received %d bytes", transfer_size, 0);
        return false;
    }
    in->set_xfer_size(static_cast<uint32_t>(transfer_size));
    const uint32_t size = in->xfer_size();
    printf(CV_DEBUG, "USB 2.0: MaxPkt=%d, XferSize=0x%X (x%d), bHighSpeed=%d", in->max_packet_size, size,
           transfer_count, device->high_speed ? 1 : 0);
    if (size != static_cast<uint32_t>(transfer_size)) {
        printf(CV_FAILURE, "Requested USB transfer size = %d bytes, received %d bytes", transfer_size,
               static_cast<int>(size));
        return false;
    }
    // A fresh block reads as zero without being written, so its pages come in as the transfers
    // first fill them, not all at once here.
    const size_t ring_bytes = static_cast<size_t>(transfer_count) * static_cast<size_t>(transfer_size);
    ring_memory.reset(static_cast<uint8_t*>(DSP_malloc(ring_bytes)));
    if (!ring_memory) {
        printf(CV_FAILURE, "VirtualAlloc() failed (code %d)", ENOMEM);
        return false;
    }
    ring_buffers.assign(static_cast<size_t>(transfer_count), nullptr);
    ring_requests.assign(static_cast<size_t>(transfer_count), nullptr);
    ring_pending.assign(static_cast<size_t>(transfer_count), 0);
    ring_started = true;
    next_index = 0;
    for (int i = 0; i < transfer_count; ++i) {
        ring_buffers[static_cast<size_t>(i)] = ring_memory.get() + static_cast<size_t>(i) * static_cast<size_t>(transfer_size);
        queue_transfer();
    }
    start_us = monotonic_us();
    bytes_transferred = 0;
    return true;
}

void QRUSB2_IO_CONTEXT::queue_transfer()
{
    const size_t i = static_cast<size_t>(next_index);
    VX_ASSERT(!ring_pending[i]);
    CCyBulkEndPoint* in = data_in();
    ring_requests[i] = in ? in->begin_transfer(ring_buffers[i], transfer_size) : nullptr;
    ring_pending[i] = 1;
    next_index = (next_index + 1) % transfer_count;
}

bool QRUSB2_IO_CONTEXT::stop_asked()
{
    stopped = stopped || (stop_requested && stop_requested());
    return stopped;
}

bool QRUSB2_IO_CONTEXT::wait_transfer(uint32_t timeout_ms, bool report_errors, bool allow_reset)
{
    const auto stop = [this] { return stop_asked(); };
    for (int attempt = 0; attempt < 2; ++attempt) {
        const size_t i = static_cast<size_t>(next_index);
        if (!ring_started || !ring_pending[i]) {
            VX_ASSERT(!report_errors);
            return false;
        }
        CCyBulkEndPoint* in = data_in();
        if (!in)
            return false;
        const uint32_t noted = in->last_error;
        const bool reset_allowed = allow_reset && attempt == 0;
        CY_TRANSFER* request = ring_requests[i];
        const WAIT_END end =
            request ? wait_for_transfer(*in, request, static_cast<int>(timeout_ms), stop) : WAIT_END::timed_out;
        if (end == WAIT_END::stopped)
            return false;
        if (end == WAIT_END::done || end == WAIT_END::gone) {
            ring_pending[i] = 0;
            int32_t length = transfer_size;
            if (in->finish_transfer(ring_buffers[i], length, request)) {
                bytes_transferred += static_cast<uint64_t>(transfer_size);
                received = length;
                return true;
            }
            // A unit that is gone is not reset: nothing would answer.
            if (!reset_allowed || end == WAIT_END::gone) {
                if (report_errors)
                    printf(CV_FAILURE, "%s (0x%.08X 0x%.08X 0x%.08X 0x%.08X)", CONNECTION_LOST, in->usbd_status,
                           in->nt_status, noted, in->last_error);
                return false;
            }
        } else if (!reset_allowed) {
            ring_pending[i] = 0;
            int32_t length = transfer_size;
            const bool finished = request && in->finish_transfer(ring_buffers[i], length, request);
            if (report_errors)
                printf(CV_FAILURE, "Timed out waiting for data transfer (0x%.08X 0x%.08X 0x%.08X %d 0x%.08X)",
                       in->usbd_status, in->nt_status, noted, finished ? 1 : 0, in->last_error);
            return false;
        }
        printf(CV_STATUS, "Resetting FPGA . . . .");
        trigger_prom_config();
        const auto sleep = [](int ms) {
            cv_sleep_ms(ms);
            return false;
        };
        if (wait_in_slices(RESET_PAUSE_MS, sleep, stop) == WAIT_END::stopped)
            return false;
        set_run(false);
        cancel_transfers();
        stop_transfers();
        if (!start_transfers())
            return false;
        set_run(true);
    }
    return false;
}

bool QRUSB2_IO_CONTEXT::stream_ended()
{
    CCyBulkEndPoint* in = data_in();
    if (!ring_started || !in)
        return false;
    if (!device->present())
        return true;
    for (size_t i = 0; i < ring_pending.size(); ++i) {
        if (ring_pending[i] && transfer_found_device_gone(*in, ring_requests[i]))
            return true;
    }
    return false;
}

void QRUSB2_IO_CONTEXT::stop_transfers()
{
    CCyBulkEndPoint* in = data_in();
    for (size_t i = 0; i < ring_pending.size(); ++i) {
        if (ring_buffers[i] && ring_pending[i] && in && ring_requests[i]) {
            int32_t length = transfer_size;
            in->finish_transfer(ring_buffers[i], length, ring_requests[i]);
        }
        ring_pending[i] = 0;
        ring_buffers[i] = nullptr;
        ring_requests[i] = nullptr;
    }
    if (ring_started && ring_memory) {
        const double seconds = static_cast<double>(monotonic_us() - start_us) * 1e-6;
        const double mb = static_cast<double>(bytes_transferred) / 1e6;
        printf(CV_DEBUG, "   Overlapped transfer rate: %.1lf MB in %.1lfs = %.1lf MB/s", mb, seconds,
               seconds > 0 ? mb / seconds : 0.0);
    }
    ring_memory.reset();
    ring_started = false;
}

void QRUSB2_IO_CONTEXT::cancel_transfers()
{
    CCyBulkEndPoint* in = data_in();
    if (in && device->handle) {
        in->abort();
        in->reset_pipe();
    }
}
