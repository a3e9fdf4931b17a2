#include "app/menu.h"

#include <gtest/gtest.h>
