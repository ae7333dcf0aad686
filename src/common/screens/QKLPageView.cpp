#include "common/screens/QKLPageView.h"
