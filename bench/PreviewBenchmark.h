#pragma once

// CPU time of measuring one assistant change: the previews before and after it, rendered and measured.
void benchmarkChangePreviews();
