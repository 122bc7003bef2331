#include "model/TextModel.h"
