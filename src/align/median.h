#pragma once
// The median the alignment judges its residuals, spreads and errors by.
#include <vector>

// The middle value (the upper of the two middle ones for an even count); 0 for none.
double Median(std::vector<double> values);
