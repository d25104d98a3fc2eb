/*
 * Defines the constant strings that turn a class index into text. prePredict looks up the
 * simpleClasses names in szClasses by exact spelling, so a name changed in one table no longer
 * matches the other.
 */
#include "class_tables.h"

const std::string szClasses[39] = {
    "coast",    "bike",       "car",         "pet",        "desert",   "document", "pet",
    "flower",   "food",       "forest",      "mountain",   "nightscene", "opencountry", "person",
    "skyscraper", "snow",     "street",      "sunset",     "person",   "person",   "person",
    "person",   "person",     "person",      "waterfall",  "food",     "food",     "pet",
    "pet",      "bike",       "castle",      "palace",     "fruitveg", "drink",    "aeroplane",
    "train",    "boat",       "signage",     "cityoverlook"};

// The position is the class index, so entries cannot be reordered. Labels are not unique: 14, 30
// and 31 all give "building".
const std::string kCls[39] = {
    "coast",    "bike",       "car",         "pet",        "desert",   "document", "pet",
    "flower",   "food",       "forest",      "mountain",   "nightscene", "opencountry", "person",
    "building", "snow",       "street",      "sunset",     "person",   "person",   "person",
    "person",   "person",     "person",      "waterfall",  "food",     "food",     "pet",
    "pet",      "bike",       "building",    "building",   "food",     "food",     "aeroplane",
    "train",    "boat",       "document",    "cityoverlook"};

const std::string simpleClasses[2] = {"document", "signagenamecard"};
