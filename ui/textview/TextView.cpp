#include "TextView.h"
