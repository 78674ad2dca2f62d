#include "model/noise_record.h"

void FPNREC::clear() { *this = FPNREC(); }
