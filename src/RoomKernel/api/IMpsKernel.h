// The push service (service id 400).
#pragma once

class IMpsKernel {
  public:
    virtual ~IMpsKernel() = default;
    // Stores host and port (a host name is resolved to its first IPv4
    // address) and connects when the client's user id is not 0. Returns 0
    // when the host cannot be resolved, else 1.
    virtual int Connect(const char* host, unsigned short port) = 0;
    // Closes the push connection; it stays closed until the next Connect.
    virtual void Close() = 0;
    virtual void SetClientType(unsigned short clientType) = 0;
};
