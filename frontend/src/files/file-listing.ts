// Only the latest listing request may show: each request takes a ticket, and a result whose
// ticket has been superseded (a newer request, a change of connection, the panel removed) is
// dropped whatever order the answers arrive in.
export class ListingSequencer {
    private counter = 0;

    begin(): number {
        this.counter += 1;
        return this.counter;
    }

    isCurrent(ticket: number): boolean {
        return ticket === this.counter;
    }

    invalidate(): void {
        this.counter += 1;
    }
}
