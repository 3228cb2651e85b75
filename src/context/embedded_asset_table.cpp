#include "embedded_asset_table.h"
