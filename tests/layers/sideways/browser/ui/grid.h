/*
 * Holds an empty class, enough for a header to include.
 */
#pragma once

class Grid {};
