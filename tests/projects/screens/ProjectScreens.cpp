#include "ProjectsFixture.h"
