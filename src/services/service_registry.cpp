#include "services/service_registry.h"
