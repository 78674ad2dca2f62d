// Serial line settings given as a mode text, "baud=115200 parity=N data=8 stop=1": blank-separated
// key=value words, keys without regard to case. Known keys: baud, parity (N, E, O, M or S), data
// (5 to 8), stop (1, 1.5 or 2), xon, octs, dtr and rts (on or off). A key left out keeps the
// port's own setting.
#pragma once

struct SERIAL_MODE {
    int baud = 0;          // 0: keep
    char parity = 0;       // 'N', 'E', 'O', 'M', 'S'; 0: keep
    int data_bits = 0;     // 0: keep
    int stop_bits = 0;     // 1, 2 (1.5 is taken as 2); 0: keep
    int xon = -1;          // software flow control: 1 on, 0 off, -1 keep
    int octs = -1;         // hardware (CTS/RTS) flow control: 1 on, 0 off, -1 keep
    int dtr = -1;          // DTR line after opening: 1 on, 0 off, -1 as the caller asks
    int rts = -1;          // RTS line after opening: 1 on, 0 off, -1 on
};

// False, leaving mode partly filled, for an unknown key or a value out of range.
bool parse_serial_mode(const char* text, SERIAL_MODE* mode);
