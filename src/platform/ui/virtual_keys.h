// Virtual-key codes of the keyboard commands: letters and digits are their upper-case ASCII
// codes, the other keys have the values below.
#pragma once

namespace vk {

inline constexpr int lbutton = 0x01;   // mouse buttons, held state only
inline constexpr int rbutton = 0x02;
inline constexpr int mbutton = 0x04;
inline constexpr int back = 0x08;
inline constexpr int tab = 0x09;
inline constexpr int enter = 0x0D;
inline constexpr int shift = 0x10;
inline constexpr int control = 0x11;
inline constexpr int alt = 0x12;
inline constexpr int pause = 0x13;
inline constexpr int escape = 0x1B;
inline constexpr int space = 0x20;
inline constexpr int page_up = 0x21;
inline constexpr int page_down = 0x22;
inline constexpr int end = 0x23;
inline constexpr int home = 0x24;
inline constexpr int left = 0x25;
inline constexpr int up = 0x26;
inline constexpr int right = 0x27;
inline constexpr int down = 0x28;
inline constexpr int insert = 0x2D;
inline constexpr int del = 0x2E;
inline constexpr int numpad0 = 0x60;   // to numpad9 = 0x69
inline constexpr int multiply = 0x6A;
inline constexpr int add = 0x6B;
inline constexpr int subtract = 0x6D;
inline constexpr int decimal = 0x6E;
inline constexpr int divide = 0x6F;
inline constexpr int f1 = 0x70;        // to f12 = 0x7B
inline constexpr int scroll = 0x91;    // Scroll Lock
inline constexpr int oem_plus = 0xBB;
inline constexpr int oem_comma = 0xBC;
inline constexpr int oem_minus = 0xBD;
inline constexpr int oem_period = 0xBE;

}  // namespace vk
