// Included after a reading of VEL_COMMAND_ROUTES: takes back the column
// macros that reading defined, so the next one can define its own. No
// include guard, on purpose: it is included once per reading.
#undef ROUTE
#undef SESSION
#undef WEB
#undef DIRECTORY
#undef GROUPS
#undef CONTACTS
#undef CHAT
#undef DISPATCHER
#undef BEHIND
#undef NOBODY
