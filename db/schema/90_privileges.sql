-- What the program's login (divivored_app) holds, declared once: every road that
-- prepares a database (the schema's load, db/cluster ensure and template,
-- db/office prepare and recover, the copies the tests and bench/run make) runs
-- secure_database(), which applies all of it whole, so that every start ends
-- with the same rights whatever an earlier road granted. Scripts that prepare
-- an existing database run this file again, which brings them the declaration
-- of their checkout.
--
-- Every workstation shares the login, so it makes nothing of its own in the
-- database: no schema, no temporary table, view or function that could stand in
-- for the server's or run as a trigger of its own. It reads and writes the rows
-- of every table but those only the server changes (through the functions of
-- 55_sessions.sql, the journal's clean-up, the receipt counter's functions and
-- the money actions of 77_money.sql), reads the views, draws from no sequence
-- and runs the functions but the few that serve the others. The database's own
-- privileges and settings do not come along when it is copied. The program's
-- statements are short and many; compiling them costs more than it saves
-- (reading the whole persons list took half again as long with it).
create or replace function secure_database() returns void
language plpgsql set search_path = public, pg_temp as $$
declare
    v regclass;
    f regprocedure;
begin
    execute format('revoke create, temporary on database %I from public', current_database());
    execute format('alter database %I set jit = off', current_database());
    revoke create on schema public from public;
    -- dblink, for the server's own connections (55_sessions.sql), is reached by nobody else.
    revoke all on schema server_links from public;
    revoke execute on all functions in schema server_links from public;

    -- The rows of every table, a table made later included; then what the server keeps.
    grant select, insert, update, delete on all tables in schema public to divivored_app;
    alter default privileges in schema public grant select, insert, update, delete on tables to divivored_app;
    -- Users, their rights and legal units: read, never written directly.
    revoke insert, update, delete on users, permissions, permission_nodes, user_org_mappings from divivored_app;
    -- Passwords, the digest key and the sessions: not even read.
    revoke all on user_passwords, password_digest_key, login_tokens, session_backends from divivored_app;
    -- The journal only grows.
    revoke update, delete on audit from divivored_app;
    -- Counters and tables the server keeps from others.
    revoke insert, update, delete on receipt_num, person_figures, checkout_terms, rate_terms, institution_zone,
        journal_locations, receipt_papers from divivored_app;
    revoke all on login_failures, failure_minutes, drawn_receipt_numbers, drawn_bill_numbers, session_revocations,
        write_keys, stepped_write_keys, receipt_number_starts, retired_ids from divivored_app;
    -- The contract registry's forecast rate is one row, which the program only changes.
    revoke insert, delete, truncate on rate_filter_value from divivored_app;
    -- What each user made the journal keep, and the refusals beyond it.
    revoke all on journal_counts, journal_refusals from divivored_app;
    -- Money is written through the server's actions only (77_money.sql): the login
    -- reads payments, receipts with their returns, stays and their sums.
    revoke insert, update, delete, truncate on payments, receipts, paid_education_receipts,
        transport_services_receipts, accommodation, receipt_returns, paid_education_receipt_returns,
        transport_service_receipt_returns, receipt_num from divivored_app;
    -- Views are only read. Written or locked through a view, the tables under it
    -- are locked with its owner's rights: the users table under the persons list's
    -- view, which every login and every journal entry waits on.
    for v in select c.oid::regclass from pg_catalog.pg_class c
             where c.relnamespace = 'public'::regnamespace and c.relkind in ('v', 'm')
    loop
        execute format('revoke insert, update, delete, truncate on %s from divivored_app', v);
    end loop;
    -- Study groups come from outside the program, which only reads them.
    revoke insert, update, delete on groups from divivored_app;
    -- No sequence is drawn from directly: ids come from the columns' identity, the
    -- journal's numbers from its trigger, bill numbers from get_new_bill_number().
    revoke all on all sequences in schema public from divivored_app;
    -- Large objects are made by no one but the server's superuser.
    revoke execute on function lo_creat(integer), lo_create(oid), lo_from_bytea(oid, bytea), lo_import(text),
        lo_import(text, oid) from public;

    -- Functions that serve the ones above or the triggers, and would skip their
    -- checks, or lock the server's own tables in a caller's transaction, if called
    -- alone; above all the server's own connections (server_step, draw_step), which
    -- run what they are given as the checks' and the draws' roles; and the
    -- scripts' own (this one, the recovery's).
    revoke execute on function password_digest(text), store_password(integer, text), bind_session(bytea, integer),
        unbind_session(), close_session(), start_session(integer, bytea), sweep_sessions(), init_permissions_for_user(integer),
        end_sessions_of(integer), note_session_use(), session_token(), journal_failed_check(text, integer, bigint, bigint, text),
        open_server_link(text, text), close_server_link(text), server_step(text), draw_step(text, boolean),
        server_link_place(text), server_link_step(text, text, text, boolean), server_link_answer(text, text, text),
        server_link_ready(text, text, timestamptz), server_link_lost(text, text, timestamptz), draw_link_kept(integer, integer), draw_links_ended(integer),
        draw_link_fresh(), drawn_on_disk(), commit_waits_for_disk(), backend_alive(integer, timestamptz), backend_progress(integer), failure_minutes_summed(),
        checked_password(text, text, integer), checked_password_holder(text, text, integer), password_check_opened(integer, text, integer, text),
        next_receipt_number(), receipt_number_drawn(integer, bytea, boolean, uuid), bill_number_drawn(integer, bytea, boolean, uuid),
        bill_number_held(integer), receipt_number_start_set(integer, integer, integer, uuid[]), drawn_number(text, bigint, text, uuid),
        number_drawn_under(regclass, uuid),
        refresh_person_figures(integer[]), refresh_person_links(integer[]), refresh_rate_terms(integer[]),
        versioned_row(regclass, integer, xid), receipt_return_of(uuid, regclass, integer, text[]),
        receipt_deleted(uuid, regclass, integer), stays_repriced(integer[], text), write_key_fresh(uuid, text, jsonb),
        drawn_for(regclass, integer, integer, boolean), lock_person_payments(integer),
        journal_bound_reached(integer, text, date), journal_counted(text, integer), write_keys_used(),
        keep_stepped_write_keys(uuid[]),
        secure_database(), restore_id_sequences(), clear_ended_draws()
        from public;
    revoke execute on procedure password_check_settled(bigint, boolean) from public;
    -- The re-pricings the server runs on a change of a rate or a formula's periods (77_money.sql).
    revoke execute on function rate_stays_repriced(integer), formula_stays_repriced(integer) from public;
    -- The server's own connections run the steps of the checks and of the draws, and nothing else.
    grant execute on function password_check_opened(integer, text, integer, text), journal_bound_reached(integer, text, date)
        to divivored_checks;
    grant execute on procedure password_check_settled(bigint, boolean) to divivored_checks;
    grant execute on function receipt_number_drawn(integer, bytea, boolean, uuid), bill_number_drawn(integer, bytea, boolean, uuid),
        receipt_number_start_set(integer, integer, integer, uuid[]), drawn_on_disk(), draw_link_kept(integer, integer)
        to divivored_draws;

    -- What spends the server's shared resources and neither the program nor the
    -- server's functions call: advisory locks (the shared lock table), drawing
    -- transaction ids for nothing (the program asks for its transaction's id only
    -- once it has one, txid_current_if_assigned), notifications (a queue shared by
    -- all), messages written into the server's write-ahead log, and ending or
    -- cancelling other sessions of the login.
    for f in
        select p.oid::regprocedure from pg_catalog.pg_proc p
        where p.pronamespace = 'pg_catalog'::regnamespace
          and (p.proname like 'pg\_%advisory\_%'
               or p.proname in ('txid_current', 'pg_current_xact_id', 'pg_notify', 'pg_logical_emit_message',
                                'pg_terminate_backend', 'pg_cancel_backend'))
    loop
        execute format('revoke execute on function %s from public', f);
    end loop;
end;
$$;
select secure_database();
