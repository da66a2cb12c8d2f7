// Standard normal distribution function by table lookup and linear
// interpolation (five decimals up to 3.0, half steps from 3.0 to 8.0, 0 or 1
// beyond).
#pragma once

namespace vesku {

double NormalCdf(double x);

}  // namespace vesku
