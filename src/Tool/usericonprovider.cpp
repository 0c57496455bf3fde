/*
 * Creates and deletes the one provider and publishes it through the inherited m_shared; repeated
 * init() calls keep the first.
 */
#include "usericonprovider.h"

UserIconProvider *UserIconProvider::m_defaultIconProvider = nullptr;

void UserIconProvider::init()
{
    if (!m_defaultIconProvider) {
        m_defaultIconProvider = new UserIconProvider;
        m_shared = m_defaultIconProvider;
    }
}

void UserIconProvider::destroy()
{
    // Cleared first, so that it does not point at a deleted provider.
    m_shared = nullptr;
    delete m_defaultIconProvider;
    m_defaultIconProvider = nullptr;
}
